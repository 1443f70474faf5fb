/* SPDX-License-Identifier: MIT */
/* A host program built against an installed torsvit's context library:
   two contexts, one on the default tables beside the library and one on an
   empty folder, each designing the worked example on its own thread at
   the same time. Exits 0 when the first finds candidates with no warning,
   the second none with its two warnings, and the version it loaded is the
   one it was built against. */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif
#include <stdio.h>
#include <string.h>
#include <torsvit/context.h>

#include "worked_example.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

typedef struct {
  const char* tables;
  int count, warnings, made;
} TJob;

static void Run(TJob* job) {
  TSpringRec rows[TORSVIT_DESIGN_ROWS];
  torsvit_context* ctx;
  TInputRec in = WorkedExample();
  int round;
  job->made = torsvit_context_new(job->tables, &ctx) == TORSVIT_OK;
  if (!job->made) return;
  for (round = 0; round < 50; ++round) {
    job->count = torsvit_design(ctx, &in, rows, TORSVIT_DESIGN_ROWS);
    job->warnings = torsvit_warning_count(ctx);
  }
  if (job->warnings > 0) printf("warning: %s\n", torsvit_warning_english(ctx, 0));
  torsvit_context_free(ctx);
}

#if defined(_WIN32)
static DWORD WINAPI Thread(LPVOID job) {
  Run((TJob*)job);
  return 0;
}
#else
static void* Thread(void* job) {
  Run((TJob*)job);
  return NULL;
}
#endif

int main(void) {
  TJob jobs[2] = {{NULL, 0, 0, 0}, {"empty-tables", 0, 0, 0}};
  int i, failed;
#if defined(_WIN32)
  HANDLE threads[2];
  CreateDirectoryA("empty-tables", NULL);
  for (i = 0; i < 2; ++i) threads[i] = CreateThread(NULL, 0, Thread, &jobs[i], 0, NULL);
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  RemoveDirectoryA("empty-tables");
#else
  pthread_t threads[2];
  mkdir("empty-tables", 0700);
  for (i = 0; i < 2; ++i) pthread_create(&threads[i], NULL, Thread, &jobs[i]);
  for (i = 0; i < 2; ++i) pthread_join(threads[i], NULL);
  rmdir("empty-tables");
#endif
  printf("library %s, built against %s\n", torsvit_version(), TORSVIT_VERSION);
  for (i = 0; i < 2; ++i)
    printf("context %d: %d candidates, %d warnings\n", i, jobs[i].count, jobs[i].warnings);
  failed = strcmp(torsvit_version(), TORSVIT_VERSION) != 0 || !jobs[0].made || !jobs[1].made ||
           jobs[0].count < 1 || jobs[0].warnings != 0 || jobs[1].count != 0 ||
           jobs[1].warnings != 2;
  puts(failed ? "ctx_consumer: FAILED" : "ctx_consumer: ok");
  return failed;
}
