// Only there so that the precompiled test-framework header has a target.
int main() { return 0; }
