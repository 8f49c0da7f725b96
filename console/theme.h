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

// The name of the console's colour theme.
inline const QString console_theme = QStringLiteral("quellwave");

// Puts on the console's style and a colour theme's text colour and size, on the application's
// palette and font, by the theme's name. Before the first widget: until the event loop runs,
// widgets made earlier keep the font and colours they were made with. Returns false when no
// theme of that name is built in.
bool apply_theme_text(QApplication& app, const QString& name);

// The rest of a colour theme, as the application's style sheet, once its text is on. Returns
// false when no theme of that name is built in.
bool apply_theme_sheet(QApplication& app, const QString& name);

// Applies a colour theme by its name: its text, then its sheet.
bool apply_theme(QApplication& app, const QString& name);
