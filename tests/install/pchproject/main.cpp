// Prints CHECK_VALUE; with no include here, the build must put the needed headers in front.
int main()
{
    std::printf("value %d\n", CHECK_VALUE);
    return 0;
}
