/*
 * Runs the converter window on the arguments after the program name and exits with its code.
 */
#include "ConverterWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MX9_Converter"));
    ConverterWindow window(ConverterArguments::parse(QApplication::arguments().mid(1)));
    window.show();
    QApplication::exec();
    return window.exitCode();
}
