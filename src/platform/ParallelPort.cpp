#include "ParallelPort.h"

#include "PpdevParallelPort.h"

namespace {
ParallelPort *installed = nullptr;
}

ParallelPort &ParallelPort::current()
{
    static PpdevParallelPort system;
    return installed ? *installed : system;
}

void ParallelPort::setCurrent(ParallelPort *port)
{
    installed = port;
}
