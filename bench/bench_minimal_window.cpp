// The yardstick for start-up time and memory: a minimal Qt main window holding one label.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("minimal window"));
    window.setCentralWidget(new QLabel(QStringLiteral("minimal window")));
    window.resize(1060, 650);
    window.show();
    return QApplication::exec();
}
