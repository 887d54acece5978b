// The program's entry point: hands the command line to the start-up.
int main(int, char**)
{
    return 0;
}
