/*
 * torsvit/version.h — the version of the torsvit headers, included by
 * torsvit.h and context.h. The build checks that these numbers are the
 * project's version, so the header and the libraries built beside it
 * always agree; torsvit_version() gives the number of the library a
 * program has actually loaded.
 */
#ifndef TORSVIT_VERSION_H
#define TORSVIT_VERSION_H

#define TORSVIT_VERSION_MAJOR 1
#define TORSVIT_VERSION_MINOR 0
#define TORSVIT_VERSION_PATCH 0
#define TORSVIT_VERSION "1.0.0"

#endif /* TORSVIT_VERSION_H */
