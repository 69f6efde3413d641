# thermal model
tmodel name=sink rth=2.5 cth=10
+ tamb=25
