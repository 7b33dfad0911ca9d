// Huddle's command line: play (the default), and the tools subcommands.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::printf("Huddle: no window yet; the headless game starts with the level-play work.\n");
    return 0;
}
