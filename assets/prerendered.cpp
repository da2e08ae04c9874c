// SPDX-License-Identifier: MIT
// The library that carries the first view's pictures as built-in resources; the pictures
// themselves are generated at build time, and pictures.cpp looks them up by name.
