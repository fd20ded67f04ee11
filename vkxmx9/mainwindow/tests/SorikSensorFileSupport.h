#pragma once
// The Sorik's sensor definitions for the adjustment menu: plain definitions of one sensor and the tool
// mx9-sensorfile (MX9_SENSORFILE) that scrambles them into the settings folder's SENSOR.DAT.
#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QString>

#include <utility>

namespace sorikfile {

// Writes plain definitions of the sensor "Testsensor EX" on channel 9; whether the file was written.
inline bool writePlainDefinitions(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("; test definitions\r\n"
            "[Testsensor EX]\r\n"
            "KANAL=9\r\nZERO=0\r\nGAIN=50\r\n"
            "ZEROMIN=100\r\nZEROMAX=300\r\nGAINMIN=1000\r\nGAINMAX=3000\r\n"
            "KONFBYTE=9\r\nHEIZ=5\r\nFLOW=150\r\n"
            "ZEROINFO=Frischluft anlegen\r\nGAININFO=Pr\xc3\xbc"
            "fgas anlegen\r\nEINHEIT=%\r\n");
    return f.flush();
}

// Runs the tool ("scramble" or "descramble"); its exit code (-1 when it did not end) and what it printed.
inline std::pair<int, QString> runTool(const QString& mode, const QString& from, const QString& to) {
    QProcess tool;
    tool.start(QStringLiteral(MX9_SENSORFILE), {mode, from, to});
    const bool finished = tool.waitForFinished(60000);
    return {finished ? tool.exitCode() : -1, QString::fromUtf8(tool.readAllStandardOutput())};
}

} // namespace sorikfile
