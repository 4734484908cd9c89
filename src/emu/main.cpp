// vememu: the recorder emulator serving a pseudo-terminal (being built).
int main() { return 0; }
