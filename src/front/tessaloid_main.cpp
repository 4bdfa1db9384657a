#include <cstdio>

int main()
{
    std::printf("tessaloid: the estimation is not available in this build.\n");
    return 1;
}
