#include "ProcessorChecks.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Feeds arbitrary bytes to the saved-state reader, as a corrupt or hostile project file would,
// and checks what a host sees afterwards: parameter values, curves and audio.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = ProcessorChecks::preparedProcessor();
    processor.setStateInformation (data, static_cast<int> (size));
    ProcessorChecks::checkAll (processor);
    return 0;
}
