 500 850 500   0   0  12   0   0
191000 950 900 850 800 750 700 650 600 550 500 450 400 350 300 250 200 150 100
 9   0   6  12  18  24  30  36  42  48                                         6
*
* Line 1: the start-up field request in fixed columns: level (1-4), layer
* levels (5-8, 9-12), forecast hour (13-16), hour pair (17-20, 21-24), level
* operator (25-28) and time operator (29-32).
* Line 2: the level list: count in columns 1-2, then up to 19 level codes of
* 4 columns each, right-justified.
* Line 3: the hour list: count in columns 1-2, up to 19 hours of 4 columns
* each, right-justified, and the time increment in columns 79-80.
* Lines after line 3 are not read.
