#pragma once
// Installs the OpenGL back end: ALLOCENGINE makes its engine and IS3DENABLED
// answers true. Called from main and the test main.
void InstallGLBackend();
