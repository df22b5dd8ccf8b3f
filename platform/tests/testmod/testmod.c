/* A module for the loader tests, built twice: as libkptestmod.so and, without
 * the "lib" prefix, as kpplainmod.so. Each answers with its own number. */
#define KP_TESTMOD_API __attribute__((visibility("default")))

KP_TESTMOD_API int KpTestModuleAnswer(void) { return KP_TESTMOD_ANSWER; }
