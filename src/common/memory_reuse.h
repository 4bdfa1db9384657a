#pragma once

// Called once at the start of a program, before the volumes are read: freed memory, however large the
// block, stays with the process and is handed out again, instead of going back to the system and coming
// back as fresh pages. A run allocates and frees volume-sized buffers many times (reorienting, resizing,
// reslicing, compressing); with the allocator's defaults each of them is a new mapping whose every page
// faults in once, which on a 0.5 mm scan cost about a tenth of the run. The peak memory rose by about
// 2 MiB on a 1 mm volume (a freed block is reused before anything new is taken, but not every freed
// block fits the next request). Blocks a second thread allocates come from its own arena and are still
// mapped afresh. A C library that refuses a setting keeps its default: only the time differs.
void keepFreedMemoryForReuse();
