#pragma once

#include <QObject>
#include <QString>

// The port the operator chose: one owner that the main window writes and every user of the line
// reads (the Send, the Monitor's polls), on the window's thread.
class PortSelection : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const QString& port() const { return port_; }
    void set_port(const QString& port)
    {
        if (port == port_)
            return;
        port_ = port;
        emit port_changed(port_);
    }

signals:
    void port_changed(const QString& port);

private:
    QString port_;
};
