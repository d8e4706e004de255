// vorant: the main dialog, run once; the program ends when it closes.
#include "qt/application.h"

int main(int argc, char** argv) {
  qt::Application application(argc, argv);
  return application.run();
}
