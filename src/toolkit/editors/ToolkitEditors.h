#pragma once
// Installs the editors into the hooks of the libraries below: the input
// box's value field (ALLOCINPUTFIELD), the tool bars' comment box
// (ALLOCTOOLBAREDIT and its text hooks), their drop-down button
// (ATTACHTOOLBARCOMBO) and their slider button (ATTACHTOOLBARSLIDER).
// Called from main and from the tests that need it.
void InstallToolkitEditors();
