// SPDX-License-Identifier: MIT
// This build of torsvit serve was made without three.js (Debian's
// libjs-three): the page shows no 3D view of the spring.
