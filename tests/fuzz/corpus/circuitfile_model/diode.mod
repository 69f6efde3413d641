emodel name=dmod type=diode is=1e-14 n=1.05 rs=0.1
