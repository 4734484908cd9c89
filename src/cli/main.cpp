// vemctl: the command line (being built).
int main() { return 0; }
