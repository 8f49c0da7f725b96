#pragma once

#include <QProxyStyle>
#include <QString>

class QApplication;

// The console's style: Fusion, which draws the same on every platform, with the icons that
// Qt's own widgets ask for when they are made, and rarely show, read when first drawn. A menu
// bar asks for its overflow icon when it is made; reading it loads every image plugin.
class ConsoleStyle : public QProxyStyle {
    Q_OBJECT

public:
    ConsoleStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Applies a colour theme by its name, in the console's style; returns false when no theme of
// that name is built in.
bool apply_theme(QApplication& app, const QString& name);
