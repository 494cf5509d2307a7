// The program's one call into the archiver library, with its shared output buffer.
#include "app/form1.h"

namespace mokuren {

std::int16_t Form1::UnLha(const std::string& command) {
    return platform_.UnLha(command, OutputBuffer.data(), OutputSize);
}

void Form1::prepareOutput() {
    OutputSize = ARCHIVER_OUTPUT_SIZE;
    OutputBuffer.assign("");
}

void Form1::showError() {
    window_.messageBox(kErrorText);
}

}  // namespace mokuren
