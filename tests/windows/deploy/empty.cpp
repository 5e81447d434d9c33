// Stands in for each program of the Windows build in the deployment dry run.
int main() { return 0; }
