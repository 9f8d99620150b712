/*
 * Starts the program by handing the arguments to runApplication.
 */
#include "shell/application.h"

int main(int argc, char** argv) {
    return vexa::shell::runApplication(argc, argv);
}
