// The processor time the process has used.
#pragma once

// Seconds of processor time (user and system) of all the process's threads
// since it started; 0 where the system does not say.
double ProcessSeconds();
