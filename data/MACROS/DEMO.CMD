LOOP
TEXT ZELVAROX32 DEMONSTRATION
TXT3 This macro runs its lines one after the other without a pause.
TXT4 Lines between LOOP and ENDL run without waiting for a key.
BEGT    0
ENDT   48
DELT   12
TXT6 The step keys now cycle the forecast hour from 0 to 48 by 12 hours.
ENDL
