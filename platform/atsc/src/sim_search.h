// The channel search thread's end with the framework.
#pragma once

// Stops a running search and waits for its thread.
void sim_search_shutdown();
