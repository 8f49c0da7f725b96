#pragma once

#include <QWidget>

// The maker's logo, with Save Received at the bottom; the button is out of the Tab order.
class LogoGroup : public QWidget {
    Q_OBJECT

public:
    explicit LogoGroup(bool dpi_aware);

signals:
    void save_clicked();
};
