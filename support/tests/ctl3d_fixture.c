/* A stand-in for "CTL3D32.Dll": its three entries append their name and the
 * instance they were given to the file named by KP_CTL3D_LOG, so a test can
 * see which calls arrived, in which order, after the module is gone. */
#include <stdio.h>
#include <stdlib.h>

#define CTL3D_API __attribute__((visibility("default")))

static int Log(const char* name, void* instance) {
  const char* path = getenv("KP_CTL3D_LOG");
  if (path == NULL) return 1;
  FILE* out = fopen(path, "a");
  if (out == NULL) return 1;
  fprintf(out, "%s %p\n", name, instance);
  fclose(out);
  return 1;
}

CTL3D_API int Ctl3dRegister(void* instance) { return Log("Ctl3dRegister", instance); }
CTL3D_API int Ctl3dAutoSubclass(void* instance) { return Log("Ctl3dAutoSubclass", instance); }
CTL3D_API int Ctl3dUnregister(void* instance) { return Log("Ctl3dUnregister", instance); }
