#include "UnattendedPrompter.h"

#include <cstdio>

namespace {
void writeLine(const QString &line)
{
    // One line per box: line ends inside the text become spaces.
    QString flat = line;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = flat.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
} // namespace

Prompter::Answer UnattendedPrompter::ask(const Message &message)
{
    writeLine(message.title + QStringLiteral(": ") + message.text);
    return message.defaultAnswer;
}

QString UnattendedPrompter::openFileName(const FileRequest &request)
{
    writeLine(request.title + QStringLiteral(": (cancelled)"));
    return {};
}

QString UnattendedPrompter::saveFileName(const FileRequest &request)
{
    return openFileName(request);
}
