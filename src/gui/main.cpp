// vemlink: the main window (being built).
int main() { return 0; }
