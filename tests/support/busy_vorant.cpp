// vorant with one test hook, built only for the tests: each byte written to
// the FIFO that $VORANT_BUSY_FIFO names keeps the window's thread busy for
// 0.2 s, as a slow repaint or a stalled call of the system would, so that
// keys typed meanwhile wait in the queue.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include <QByteArray>
#include <QSocketNotifier>

#include "qt/application.h"

int main(int argc, char** argv) {
  qt::Application application(argc, argv);
  const QByteArray fifo = qgetenv("VORANT_BUSY_FIFO");
  // Opened for writing too, so that it never reads as ended.
  const int fd = fifo.isEmpty() ? -1 : ::open(fifo.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  std::unique_ptr<QSocketNotifier> busy;
  if (fd >= 0) {
    busy = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(busy.get(), &QSocketNotifier::activated, [fd] {
      char bytes[16];
      while (::read(fd, bytes, sizeof bytes) > 0) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
  }
  return application.run();
}
