// Entry points of routines that later parts of the system provide. Until
// each is built, its stand-in here does nothing the caller could mistake
// for the real work: it writes a run-log line saying that the word or
// routine is not built yet and returns the failure status its caller
// already handles.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "plot/plot_page.h"  // DRWPAG

namespace zlv {

// Alias expansion: M words in, NCMGRP words out.
void ALIAS(std::span<Word> cmdgrp, std::span<Delim> dlmgrp, int32_t n, int32_t m,
           int32_t& ncmgrp);
// List of the opened grid files on the screen and in the run log.
void LSTFIL();
// Animation over forecast hours.
void ANIMATION(std::span<float> g, std::span<Word> cmdlin, std::span<Delim> dlmlin,
               int32_t& nx, int32_t& ny, int32_t& lcmdfl, int16_t& kanim, int32_t& nlines);
// Menu loop: returns a command line; until the menus exist it hands back "CMND".
void GRIDMENU32(std::span<Word> cmdlin, std::span<Delim> dlmlin, int32_t n,
                std::span<float> g, bool& lfilok);
// Printing, pages and frames.
void PRINTSCREEN();
void PRTONE(const Text<4>& name);
void SEEPAG(const Text<4>& name, int32_t& status);
void SETPAG(const Text<4>& name);
// The help menu (the file-name prompt's "HELP").
void HELP();

}  // namespace zlv
