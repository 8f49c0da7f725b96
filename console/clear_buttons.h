#pragma once

#include <QWidget>

// Clear Received above Clear Transmitted; both out of the Tab order.
class ClearButtons : public QWidget {
    Q_OBJECT

public:
    ClearButtons();

signals:
    void clear_received_clicked();
    void clear_transmitted_clicked();
};
