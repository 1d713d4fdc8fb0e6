// A small program for trying the hosts: a few coloured boxes in the 320 x 200 mode that change
// after the first retrace, then, after Esc, a coloured text screen. The command line may hold
// an exit status to end with.
#pragma once

namespace plovika {
class Machine;
}

namespace plovika::demo {

// Pixel layout (320 x 200), colours from the DAC entries set by the program:
// frame 1: red box at rows 0-99, columns 0-159; green box at rows 100-199, columns 160-319.
// frame 2 on: entry 1 turns yellow, and a blue box covers rows 50-149, columns 80-239.
// After Esc the text screen (two coloured lines, cursor on row 2) stays a second.
void DemoProgram(Machine& m);

}  // namespace plovika::demo
