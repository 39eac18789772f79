LOOP
BEGT    0
ENDT   24
DELT    6
TXT3 Hour cycle of the step keys set to 0 to 24 by 6 hours.
ENDL
