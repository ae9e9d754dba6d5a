// korva, the plain edition.
int main() { return 0; }
