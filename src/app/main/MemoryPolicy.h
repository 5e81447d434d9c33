#pragma once

namespace startup {

// Lets memory freed by large, short-lived buffers (a reply, a photo and its decode, one per punch)
// go back to the system at once. Left to itself, the C library raises its threshold for mapping such
// blocks after each one is freed and then carves them from the heaps of the worker threads, which keep
// the pages: a program that runs all day would grow for its first minutes and stay grown. Called
// once, first thing in main.
void returnLargeBlocksToTheSystem();

} // namespace startup
