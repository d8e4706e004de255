// vorant: the main dialog, run once; the program ends when it closes.
#include "qt/application.h"
#include "qt/choose_chooser.h"

int main(int argc, char** argv) {
  qt::withoutASessionBusUnlessOneIsSet();
  qt::Application application(argc, argv);
  return application.run();
}
