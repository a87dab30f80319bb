#include "cli/command_line.h"
#include "cli/console_check.h"
#include "velmora_version.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString error;
    const auto options = Velmora::Cli::parseArguments(QCoreApplication::arguments().mid(1), error);
    if (!options) {
        err << "velmora-check: " << error << "\n\n" << Velmora::Cli::usageText();
        return 2;
    }
    if (options->help) {
        out << Velmora::Cli::usageText();
        return 0;
    }
    if (options->version) {
        out << "velmora-check " << Velmora::VersionText << '\n';
        return 0;
    }
    return Velmora::Cli::runCheck(*options, out, err, isatty(fileno(stderr)) != 0);
}
