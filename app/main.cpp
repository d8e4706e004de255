#include "app/vorant_app.h"

int main(int argc, char** argv) {
  app::CVORANTApp application(argc, argv);
  if (application.InitInstance()) return application.exec();
  return 0;
}
