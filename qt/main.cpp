#include "qt/vorant_app.h"

int main(int argc, char** argv) {
  qt::CVORANTApp application(argc, argv);
  if (application.InitInstance()) return application.exec();
  return 0;
}
