// Process entry of the player; the start-up sequence comes with the runtime.
int main() { return 0; }
