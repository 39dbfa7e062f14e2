#pragma once

#include <QString>

// What the reading parser needs of a serial control: whether it is open, the kind of the
// notification being handled, one read of one received character, sending a command, closing.
class ReadingPort
{
public:
    virtual ~ReadingPort() = default;
    virtual bool isOpen() const = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    // True when the notification being handled reports a received character.
    virtual bool receivedCharacter() const = 0;
    // The next received character, or an empty text when none waits.
    virtual QString read() = 0;
    // Received characters not read yet, whose notifications are still on their way.
    virtual int waiting() const { return 0; }
    virtual bool send(const QString &text) = 0;
};
