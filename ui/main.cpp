#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("Corvane Utility");
  label.show();
  return app.exec();
}
