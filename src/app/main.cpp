// Program entry: everything the program does at start-up lives in
// runApplication(), which a test driver runs the same way.
#include "app/Application.h"

int main(int argc, char** argv) {
    return kestrova::runApplication(argc, argv);
}
