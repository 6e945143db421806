#pragma once

// Makes the program's built-in pictures reachable under ":/". Safe to call
// more than once; every reader of a resource path calls it first.
void ZembrikInitResources();
